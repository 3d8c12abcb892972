#include "WhitelistSupport.h"
