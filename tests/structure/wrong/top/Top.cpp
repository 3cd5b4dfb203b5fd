#include "low/Low.h"
#include "Top.cpp"
