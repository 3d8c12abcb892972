// Compiled into every module package (see lx_module_package): the version the shell checks
// before it enters the package.
#include "LxBaseForms.h"

LX_MODULE_EXPORT int LxPackageAbi() {
    return lxfw::packageAbi();
}
