/*
 * Hands the command line to QuillmereApp::run, whose return value becomes the exit status.
 */
#include "gui/window/quillmere_app.h"

int main(int argc, char** argv) {
  return quillmere::QuillmereApp::run(argc, argv);
}
