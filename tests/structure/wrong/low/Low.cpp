#include "Low.h"
#include "top/Top.h"
