#include "uBaseIni/uBaseIni.h"
