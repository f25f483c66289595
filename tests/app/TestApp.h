#pragma once
#include "program/App.h"

// The App of this test program: created before the first test (properties untouched) and
// destroyed after the last. The environment variables that name folders point at a temporary
// folder for the whole run.
App* testApp();
QString testTempRoot();
