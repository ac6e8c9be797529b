#version 450
#define LAYER_MERGE
#include "layer_transform.glsl"
