#version 450
#define LAYER_MATERIALIZE
#include "layer_transform.glsl"
