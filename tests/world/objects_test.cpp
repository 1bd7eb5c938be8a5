// Placement of 3D objects: the matrix, the ids and the table.
#include "world/objects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// p rotated about one axis by degrees, the right-handed way glRotate turns.
void turn(float p[3], float degrees, int axis) {
  const float a = degrees * 3.14159265358979f / 180;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  const float u = p[i] * std::cos(a) - p[j] * std::sin(a);
  const float v = p[i] * std::sin(a) + p[j] * std::cos(a);
  p[i] = u;
  p[j] = v;
}

TEST(Objects3D, PlacementTurnsAboutYThenXThenZAndMoves) {
  const float position[3] = {10, 20, 3}, rotation[3] = {30, 45, 60}, colour[3] = {1, 1, 1};
  ASSERT_EQ(add_3d_object_at_id(7, "./3dobjects/Some.o3d", 0, 0, 0, position, rotation, colour), 7);
  const object3d_instance* o = object3d_table[7];
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->file_name, "./3dobjects/some.o3d");
  EXPECT_EQ(next_object3d_id, 8);
  const float points[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 0.5f}};
  for (const auto& point : points) {
    float p[3] = {point[0], point[1], point[2]};
    turn(p, rotation[1], 1);
    turn(p, rotation[0], 0);
    turn(p, rotation[2], 2);
    for (int i = 0; i < 3; ++i) {
      const float placed = o->matrix[i] * point[0] + o->matrix[4 + i] * point[1] + o->matrix[8 + i] * point[2] +
                           o->matrix[12 + i];
      EXPECT_NEAR(placed, p[i] + position[i], 1e-5) << i;
    }
  }
  EXPECT_EQ(add_3d_object_at_id(7, "./3dobjects/other.o3d", 0, 0, 0, position, rotation, colour), -1);
  EXPECT_EQ(add_3d_object_at_id(MAX_OBJECTS_3D, "./3dobjects/other.o3d", 0, 0, 0, position, rotation, colour), -1);
  // The next id is free: it is taken; then the lowest free id once the counter is at the end.
  EXPECT_EQ(add_3d_object("./3dobjects/a.o3d", 0, 0, 0, position, rotation, colour), 8);
  next_object3d_id = MAX_OBJECTS_3D;
  EXPECT_EQ(add_3d_object("./3dobjects/b.o3d", 0, 0, 0, position, rotation, colour), 0);
  destroy_all_3d_objects();
  EXPECT_EQ(next_object3d_id, 0);
  EXPECT_EQ(object3d_table[7], nullptr);
}

}  // namespace
