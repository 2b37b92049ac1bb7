// ZOLmEval: the command-line evaluator. All logic lives in the library.
#include "program/zolmeval.h"

int main(int argc, char** argv) { return zolm::ZOLmEvalMain(argc, argv); }
