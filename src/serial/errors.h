#pragma once
#include "system/ostrelkerror.h"

// Raised by the serial component when a port cannot be opened.
class PortError : public OstrelkError
{
public:
    using OstrelkError::OstrelkError;
};
