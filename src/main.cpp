/*
 * Configures image memory first, then runs the program and returns its result.
 */
#include "model/model.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    ConfigureImageMemory();
    return RunProgram(argc, argv);
}
