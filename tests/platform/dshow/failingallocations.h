// Makes every allocation of the current thread fail while an object of this class lives, so that
// tests can show what a call does when memory runs out. The program replaces the global operator new.
#pragma once

class CFailingAllocations
{
public:
    CFailingAllocations();
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;
};
