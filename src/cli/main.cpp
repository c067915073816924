#include <cstdio>

int main() {
  std::puts("quillmere-cli " QUILLMERE_VERSION);
  return 0;
}
