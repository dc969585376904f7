/* stb_impl.c -- the encoder compiled here, for systems whose stb package ships headers only
 * (Debian's libstb-dev also ships libstb, which is used when found). */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
