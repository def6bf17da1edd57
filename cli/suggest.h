// "Did you mean", for the tool: the search lives below it, in hints/, so
// that the schema library words its rules' faults alike.
#pragma once

#include "hints/nearest.h"
