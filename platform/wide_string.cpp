#include "platform/wide_string.h"
