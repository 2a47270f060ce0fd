#include "support/PgTestDb.h"
