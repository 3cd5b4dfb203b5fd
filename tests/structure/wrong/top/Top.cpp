#include "Top.cpp"
#include "low/Low.h"
