// Rpmaker: makes a restore point of the registry store when the user's option asks for one.
#include <iostream>

#include "tools/rpmaker/rpmaker.h"

int main() { return vx::tools::CreateRestorePointIfEnabled(std::cerr); }
