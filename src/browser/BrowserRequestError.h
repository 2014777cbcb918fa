#pragma once

// The request error lives with the other answers of the extensions; this header stays for its includers.
#include "browser/BrowserResponses.h"
