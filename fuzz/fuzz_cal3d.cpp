// cal3d files over any content: the first byte picks the kind (0 skeleton, 1 mesh,
// 2 animation), the rest is the file. What the check lets through is loaded by cal3d, and a
// mesh or animation that loads is worn, played and skinned on a model of a 30-bone skeleton.
#include <cstdint>
#include <string>

#include <cal3d/cal3d.h>

#include "actors/cal3d_io_wrapper.h"
#include "fuzz_support.h"

namespace {

constexpr int BONES = 30;

// A chain of bones, each one unit above its parent.
CalCoreSkeleton* chain_skeleton() {
  auto* skeleton = new CalCoreSkeleton();
  for (int i = 0; i < BONES; ++i) {
    auto* bone = new CalCoreBone("bone" + std::to_string(i));
    bone->setParentId(i - 1);
    bone->setTranslation(CalVector(0.0f, 0.0f, i ? 1.0f : 0.0f));
    bone->setTranslationBoneSpace(CalVector(0.0f, 0.0f, -static_cast<float>(i)));
    bone->setCoreSkeleton(skeleton);
    skeleton->addCoreBone(bone);
    if (i) skeleton->getCoreBone(i - 1)->addChildId(i);
  }
  skeleton->calculateState();
  return skeleton;
}

float vertices[60000 * 3];
float normals[60000 * 3];
CalIndex faces[100000 * 3];

void use(CalCoreModel& core, int mesh, int animation) {
  CalModel model(&core);
  if (mesh >= 0) model.attachMesh(mesh);
  if (animation >= 0) {
    model.getMixer()->blendCycle(animation, 1.0f, 0.1f);
    model.getMixer()->executeAction(animation, 0.1f, 0.0f, 1.0f, true);
  }
  model.update(0.37f);
  float low[3], high[3];
  model.getSkeleton()->getBoneBoundingBox(low, high);
  CalRenderer* renderer = model.getRenderer();
  if (!renderer->beginRendering()) return;
  for (int m = 0; m < renderer->getMeshCount(); ++m)
    for (int s = 0; s < renderer->getSubmeshCount(m); ++s) {
      renderer->selectMeshSubmesh(m, s);
      if (renderer->getVertexCount() > 60000 || renderer->getFaceCount() > 100000) continue;
      renderer->getVertices(vertices);
      renderer->getNormals(normals);
      renderer->getFaces(faces);
    }
  renderer->endRendering();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::setup();
  set_cal3d_loading_mode();
  fuzz::put("input.bin", data + 1, size - 1);
  auto* core = new CalCoreModel("Model");
  switch (data[0] % 3) {
    case 0:
      if (CalCoreModel_OVLoadCoreSkeleton(core, "input.bin")) use(*core, -1, -1);
      break;
    case 1: {
      core->setCoreSkeleton(chain_skeleton());
      const int mesh = CalCoreModel_OVLoadCoreMesh(core, "input.bin");
      if (mesh >= 0) use(*core, mesh, -1);
      break;
    }
    default: {
      core->setCoreSkeleton(chain_skeleton());
      const int animation = CalCoreModel_OVLoadCoreAnimation(core, "input.bin", 1.0f);
      if (animation >= 0) use(*core, -1, animation);
      break;
    }
  }
  // The core model lets its animation go first, so that the cache frees it whole.
  delete core;
  free_cal_animation_cache();
  return 0;
}
