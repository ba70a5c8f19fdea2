#include "platform/ansi_codepage.h"
