// For the shadow map, which needs no pixel shader.
#include "mesh.inc"

FETCH_POSITION
PROJECT
