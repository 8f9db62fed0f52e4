// What the alarm tests share: readable QString failures and a session over a recording client.
#pragma once

#include "support/RecordedLink.h"
