#include "platform/unicode_case.h"
