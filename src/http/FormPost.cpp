#include "http/FormPost.h"
