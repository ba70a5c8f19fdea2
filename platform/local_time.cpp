#include "platform/local_time.h"
