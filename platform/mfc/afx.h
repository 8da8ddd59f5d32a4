// MFC's exception types, for the catch clauses that name them. The product does not use MFC
// itself; a host that does may throw these through the product's COM methods.
#pragma once

class CException
{
public:
    virtual ~CException() = default;

protected:
    CException() = default;
};

class CMemoryException : public CException
{
};
