// The order in which the tools' load-time objects are built (lower first), across translation
// units: the out-of-memory records, the memory reserve, its lock and the exception hook, then
// the string-resource primer, the module-list primer and the language activation. Everything
// else of the component is built after them.
#pragma once

#define VORL_LOAD_TIME_ORDER(rank) __attribute__((init_priority(rank)))

constexpr int kLoadOrderExceptionRecords = 1000;
constexpr int kLoadOrderStringResourcePrimer = 1010;
constexpr int kLoadOrderModuleListPrimer = 1020;
constexpr int kLoadOrderLanguageActivation = 1030;
