// Quarantine: the viewer of the duplicate finder's quarantine; "/s" only ages out old sessions.
#include "tools/quarantine/quarantine_main.h"

int main(int argc, char** argv) { return vx::tools::QuarantineMain(argc, argv); }
