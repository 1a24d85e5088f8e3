// Terragen project files (".tgd"), read only: the render nodes a project
// defines (each one a render profile of the Terragen job page), their image
// size and output naming, the master node and the project's frame range.
//
// The reader does not parse the file's structure. It takes the file line by
// line (each trimmed): a line ending "<render" opens a render node, a line
// ending "</render>" closes it, and every attribute line in between reads
//   key = "value"
// The first line of a node that carries a name attribute starts the node's
// record; attributes before it are ignored, and a node without one gives no
// record. start_frame and end_frame count only outside render nodes, the
// last one winning.
//
// Threads: no state; any thread.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"

// The project record: anonymous, 6 objects.
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_PATH = 0x70000;         // the path as passed in
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_MASTER = 0x70001;       // the master node's name; unset: none
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_START_FRAME = 0x10002;  // 0 when none
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_END_FRAME = 0x10003;
// The node names joined with ","; a name is split at commas into trimmed
// pieces, and a piece already listed (letter case ignored) is left out.
// Unset when there are none.
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_NODE_NAMES = 0x70004;
// The render-node records as a container table, in file order; unset when
// there are none.
constexpr HLV_CONTAINER_OID HLV_TGD_PROJECT_NODES = 0x60005;

// A render-node record: anonymous, 8 objects. Numbers read 0 and texts stay
// unset when their attribute is missing.
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_NAME = 0x70000;
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_FLAGS = 0x10001;
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_WIDTH = 0x10002;
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_HEIGHT = 0x10003;
// output_image_filename's file name without its frame pattern (".%04d.exr").
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_OUTPUT_PREFIX = 0x70004;
// The same of extra_output_image_filename.
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_EXTRA_PREFIX = 0x70005;
// From output_image_filename's frame pattern: the extension without its dot
// and the number of frame digits. A pattern needs lower-case letters after
// its dot ("frames.%04d.EXR" has none: whole name kept, nothing set).
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_EXTENSION = 0x70006;
constexpr HLV_CONTAINER_OID HLV_TGD_NODE_DIGITS = 0x10007;

// Bits of HLV_TGD_NODE_FLAGS. The master node is the last one, in file
// order, that has either.
constexpr uint32_t HLV_TGD_NODE_MASTER = 0x1;        // master = "1"
constexpr uint32_t HLV_TGD_NODE_EXTRA_OUTPUT = 0x2;  // extra_output_images = "1"

// The project record of the file at the UTF-8 path, or null when the file
// cannot be read or is empty (or no record can be made). The caller frees
// it with hlvContainerFree; the nodes come out with
// hlvContainerBinaryTableGet(record, HLV_TGD_PROJECT_NODES), a list the
// caller destroys with hlvContainerListDestroy.
HLV_CONTAINER* hlvParseTerragenProject(const char* path);
