/* The shader program and the effect head and tail, built into the binary. */

#if defined(__APPLE__)
#define SYM(name) _##name
  .const_data
#else
#define SYM(name) name
  .section .rodata
#endif

  .globl SYM(orvo_gpu_shader_begin)
  .globl SYM(orvo_gpu_shader_end)
SYM(orvo_gpu_shader_begin):
  .incbin "shader.metal"
SYM(orvo_gpu_shader_end):

  .globl SYM(orvo_gpu_effect_begin)
  .globl SYM(orvo_gpu_effect_end)
SYM(orvo_gpu_effect_begin):
  .incbin "effect.metal"
SYM(orvo_gpu_effect_end):

#if !defined(__APPLE__)
  .section .note.GNU-stack,"",@progbits
#endif
