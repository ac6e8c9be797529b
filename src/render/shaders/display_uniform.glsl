// The canvas display uniform (96 bytes), written every frame.
layout(set = 0, binding = 0) uniform DisplayUniform {
  vec4 background;      // premultiplied linear colour around the canvas
  vec4 footprint;       // canvas footprint on the surface, pixels (x0, y0, x1, y1)
  vec4 surface;         // surface width, height, 1/width, 1/height
  vec4 rotation;        // cos, sin of the view rotation; mirror x, mirror y
  vec4 viewport_rect;   // x, y, width, height in pixels
  vec4 checker;         // checker size in pixels, strength, 0, 0
} display;
