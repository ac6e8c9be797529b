#version 450
#define LAYER_RESAMPLE
#include "layer_transform.glsl"
