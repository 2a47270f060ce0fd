#include "support/HttpPeer.h"
