// Jobopener8: "-r" registers the association of one-click task files, "-u" removes it, a file
// name hands that file's task to the main program.
#include "tasks/opener/fm_task_file_handler.h"

int main(int argc, char** argv) { return vx::tasks::JobopenerMain(argc, argv); }
