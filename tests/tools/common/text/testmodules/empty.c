/* The code of a module that carries nothing but resources. */
int vdx_resource_module_marker;
