// The Terragen project reader over a generated 10 MB project of 1,000
// render nodes among other nodes, against `grep -cE` of the reader's
// patterns joined, over the same file in the same run. The ratio is our
// time over grep's (goal: at most 3).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/parse/terragen.h"

namespace {

constexpr int kRenderNodes = 1000;
constexpr size_t kProjectBytes = 10u << 20;

// The reader's patterns in grep's extended syntax, joined.
const char* const kJoinedPatterns =
    "<render$|</render>$|start_frame = \"[0-9]+\"|end_frame = \"[0-9]+\"|name = \"[-@./#&+,[:alnum:]_[:space:]]*\"|"
    "master = \"[01]\"|extra_output_images = \"[01]\"|image_width = \"[0-9]+\"|image_height = \"[0-9]+\"|"
    "\\.[%0-9]+d\\.[a-z]+";

// Render nodes, each after a run of other nodes' attributes that fills the
// file to its size.
std::string project() {
  std::string text = "<project\n  start_frame = \"1\"\n  end_frame = \"250\"\n>\n";
  const size_t fillerPerNode = kProjectBytes / kRenderNodes;
  for (int n = 0; n < kRenderNodes; ++n) {
    const size_t target = text.size() + fillerPerNode;
    for (int i = 0; text.size() < target; ++i) {
      text += "<heightfield_shader\n  name = \"Shader " + std::to_string(n * 100 + i) + "\"\n";
      text += "  gui_node_pos = \"" + std::to_string(i * 10) + " 240 0\"\n  fractal_detail = \"0.75\"\n";
      text += "  displacement_multiplier = \"1.5\"\n  colour = \"0.2 0.4 0.6\"\n</heightfield_shader>\n";
    }
    const std::string id = std::to_string(n);
    text += "<render\n  name = \"Render " + id + "\"\n  master = \"" + (n == 500 ? "1" : "0") + "\"\n";
    text += "  image_width = \"1920\"\n  image_height = \"1080\"\n";
    text += "  output_image_filename = \"C:/renders/shot" + id + "/frames.%04d.exr\"\n";
    text += "  extra_output_images = \"0\"\n  extra_output_image_filename = \"C:/renders/extra" + id + ".%04d.exr\"\n";
    text += "</render>\n";
  }
  return text;
}

}  // namespace

int main() {
  char folder[] = "/tmp/bench-terragen-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/project.tgd";
  FILE* file = std::fopen(path.c_str(), "wb");
  const std::string text = project();
  if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) return 1;

  size_t nodes = 0;
  const double ours = benchBestSeconds(5, [&] {
    hlvContainerPtr record(hlvParseTerragenProject(path.c_str()));
    nodes = record ? std::string(hlvContainerGetText(record.get(), HLV_TGD_PROJECT_NODE_NAMES)).size() : 0;
  });
  const std::string command = std::string("grep -cE '") + kJoinedPatterns + "' '" + path + "'";
  unsigned long lines = 0;
  const double grep = benchBestSeconds(5, [&] {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe || std::fscanf(pipe, "%lu", &lines) != 1) lines = 0;
    if (pipe) pclose(pipe);
  });
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!nodes || !lines) {
    std::fprintf(stderr, "the reader or grep found nothing\n");
    return 1;
  }
  const double ratio = ours / grep;
  std::printf("Terragen project of %zu bytes, %d render nodes: reader %.1f ms, grep -cE %.1f ms (%lu lines), "
              "time ratio %.2f (goal <= 3)\n",
              text.size(), kRenderNodes, ours * 1e3, grep * 1e3, lines, ratio);
  benchSummary("Terragen project reader, 10 MB and 1,000 render nodes, time", "grep -cE of its patterns joined",
               ratio, "<= 3");
  return 0;
}
