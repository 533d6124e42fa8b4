// VarnixGallery: the UI layers' developer tool; each sub-command registers itself.
#include <cstdio>

#include "tools/gallery/GalleryCommand.h"

int main(int argc, char** argv) {
  if (argc > 1)
    if (auto* c = gallery::findCommand(argv[1])) return c->run(argc - 1, argv + 1);
  std::fprintf(stderr, "usage: VarnixGallery COMMAND [OPTIONS]\n");
  return 2;
}
