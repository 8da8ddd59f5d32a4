/*
 * Cuts a compiler's function signature down to its qualified name by scanning characters, without
 * parsing C++. ReduceFunctionName first takes the template substitutions off the tail, then finds
 * the name between the return type and the parameter list. FormatQualifiedName copies that name
 * and sends each template argument through the substitutions and then through the Windows spelling
 * rules. The helpers share no state; the substitutions are passed down as a parameter.
 */
#include "tools/common/diagnostics/vorlfunctionname.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Vorlane {
namespace Exception {
namespace Detail {

namespace {

using Substitutions = std::vector<std::pair<std::string, std::string>>;

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // Text made of blanks alone has no first character to keep, and substr would throw if given
    // npos as its start.
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Splits at the separator where no bracket of any kind is open.
std::vector<std::string> SplitTopLevel(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    // One counter serves all bracket kinds. "A<B, C>, D" split at commas gives "A<B, C>" and " D";
    // the blank stays for the caller to trim.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '<' || ch == '(' || ch == '[' || ch == '{')
            ++depth;
        else if (ch == '>' || ch == ')' || ch == ']' || ch == '}')
            --depth;
        else if (ch == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one part.
    parts.push_back(text.substr(start));
    return parts;
}

// "[with A = char; B = long long int]" into its pairs.
Substitutions ParseSubstitutions(const std::string& list)
{
    Substitutions result;
    for (const std::string& part : SplitTopLevel(list, ';')) {
        const std::size_t equals = part.find(" = ");
        // A part without " = " is dropped. The 3 skips that separator.
        if (equals != std::string::npos)
            result.emplace_back(Trim(part.substr(0, equals)), Trim(part.substr(equals + 3)));
    }
    return result;
}

// True means that the text goes out without a "class " prefix: built-in types, numbers such as
// "-1", names already prefixed, pointers and references.
bool IsBuiltInOrValue(const std::string& type)
{
    static const char* const builtIns[] = {
        "bool", "char", "signed char", "unsigned char", "wchar_t", "char16_t", "char32_t", "short",
        "unsigned short", "int", "unsigned int", "long", "unsigned long", "__int64", "unsigned __int64",
        "float", "double", "long double", "void",
    };
    for (const char* builtIn : builtIns) {
        if (type == builtIn)
            return true;
    }
    // Empty text counts as well, so that "<>" does not turn into "<class >".
    if (type.empty())
        return true;
    const char first = type[0];
    return (first >= '0' && first <= '9') || first == '-' || type.compare(0, 6, "class ") == 0 ||
           type.compare(0, 7, "struct ") == 0 || type.compare(0, 5, "enum ") == 0 || type.find('*') != std::string::npos ||
           type.find('&') != std::string::npos;
}

std::string WindowsTypeName(std::string type)
{
    static const std::pair<const char*, const char*> spellings[] = {
        {"long long unsigned int", "unsigned __int64"},
        {"long long int", "__int64"},
        {"short unsigned int", "unsigned short"},
        {"short int", "short"},
        {"long unsigned int", "unsigned long"},
        {"long int", "long"},
    };
    // The spellings are tried before the prefix test, because "long long int" is not among the
    // built-in names and would otherwise get "class " in front. Only a whole match is translated.
    for (const auto& spelling : spellings) {
        if (type == spelling.first)
            return spelling.second;
    }
    if (!IsBuiltInOrValue(type))
        type = "class " + type;
    return type;
}

std::string FormatTemplateArgument(const std::string& argument, const Substitutions& substitutions)
{
    const std::string trimmed = Trim(argument);
    for (const auto& substitution : substitutions) {
        // The whole argument has to equal the parameter's name; the first matching pair is used.
        if (substitution.first == trimmed)
            return WindowsTypeName(substitution.second);
    }
    return WindowsTypeName(trimmed);
}

// Rewrites every template argument list of the qualified name.
std::string FormatQualifiedName(const std::string& name, const Substitutions& substitutions)
{
    std::string result;
    std::size_t i = 0;
    while (i < name.size()) {
        const char ch = name[i];
        if (ch != '<') {
            result += ch;
            ++i;
            continue;
        }
        // Finds the bracket that closes this list. In "A<B<int>, T>" the depth goes 1, 2, 1, 0, so
        // the inner list stays part of its argument.
        int depth = 0;
        std::size_t end = i;
        for (; end < name.size(); ++end) {
            if (name[end] == '<')
                ++depth;
            else if (name[end] == '>' && --depth == 0)
                break;
        }
        // For "f<int>", i is 1 and end is 5, which leaves the 3 characters between the brackets.
        const std::string inner = name.substr(i + 1, end - i - 1);
        result += '<';
        bool first = true;
        for (const std::string& argument : SplitTopLevel(inner, ',')) {
            if (!first)
                result += ',';
            result += FormatTemplateArgument(argument, substitutions);
            first = false;
        }
        result += '>';
        i = end + 1;
    }
    return result;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement is not scanned again. An empty
    // search text would match forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string ReduceFunctionName(const char* signature)
{
    if (signature == nullptr)
        return std::string();
    std::string head = signature;
    Substitutions substitutions;
    const std::size_t with = head.rfind(" [with ");
    if (with != std::string::npos && head.back() == ']') {
        // " [with " has 7 characters, and the 8 also takes off the closing bracket. In "f() [with
        // T = int]" this yields "T = int".
        substitutions = ParseSubstitutions(head.substr(with + 7, head.size() - with - 8));
        head.erase(with);
    }

    // The name ends where the parameter list begins and starts after the return type.
    int depth = 0;
    // Without a parenthesis the name runs to the end of the text, which lets a plain name through.
    std::size_t nameEnd = head.size();
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char ch = head[i];
        if (ch == '<') {
            ++depth;
        } else if (ch == '>') {
            --depth;
        } else if (ch == '{') {
            // "{anonymous}" is part of the name.
            const std::size_t close = head.find('}', i);
            // Jumping to the closing brace keeps blanks and parentheses inside the braces from
            // being taken for the bounds of the name.
            if (close != std::string::npos)
                i = close;
        } else if (depth == 0 && ch == ' ') {
            // Each blank outside angle brackets moves the start, so the last one before the
            // parameters decides. In "static void A<B, C>::f(int)" the name starts at "A", since
            // the blank after the comma is at depth 1.
            nameStart = i + 1;
        } else if (depth == 0 && ch == '(') {
            nameEnd = i;
            break;
        }
    }
    const std::string name = FormatQualifiedName(head.substr(nameStart, nameEnd - nameStart), substitutions);
    return ReplaceAll(name, "{anonymous}", "`anonymous-namespace'");
}

} // namespace Detail
} // namespace Exception
} // namespace Vorlane
