#version 460

// Stands in for a guest pixel shader while its pipeline is being created.

layout(location = 0) out vec4 yu_out_color;

void main() { discard; }
