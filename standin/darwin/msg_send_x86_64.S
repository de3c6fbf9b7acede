// The Objective-C message-send entries for x86-64 (System V calling
// convention). Each saves every register that can carry an argument (the six
// integer argument registers, rax with the vector-argument count, and
// xmm0-xmm7), asks the runtime's C++ lookup for the implementation, restores
// them and jumps there: the method receives exactly what the caller passed,
// including arguments on the stack, and returns straight to the caller.

#define SAVE_ARGUMENTS                  \
  pushq %rbp;                           \
  .cfi_adjust_cfa_offset 8;             \
  .cfi_rel_offset %rbp, 0;              \
  movq %rsp, %rbp;                      \
  .cfi_def_cfa_register %rbp;           \
  subq $192, %rsp;                      \
  movq %rdi, 0(%rsp);                   \
  movq %rsi, 8(%rsp);                   \
  movq %rdx, 16(%rsp);                  \
  movq %rcx, 24(%rsp);                  \
  movq %r8, 32(%rsp);                   \
  movq %r9, 40(%rsp);                   \
  movq %rax, 48(%rsp);                  \
  movdqa %xmm0, 64(%rsp);               \
  movdqa %xmm1, 80(%rsp);               \
  movdqa %xmm2, 96(%rsp);               \
  movdqa %xmm3, 112(%rsp);              \
  movdqa %xmm4, 128(%rsp);              \
  movdqa %xmm5, 144(%rsp);              \
  movdqa %xmm6, 160(%rsp);              \
  movdqa %xmm7, 176(%rsp)

#define RESTORE_ARGUMENTS               \
  movq 0(%rsp), %rdi;                   \
  movq 8(%rsp), %rsi;                   \
  movq 16(%rsp), %rdx;                  \
  movq 24(%rsp), %rcx;                  \
  movq 32(%rsp), %r8;                   \
  movq 40(%rsp), %r9;                   \
  movq 48(%rsp), %rax;                  \
  movdqa 64(%rsp), %xmm0;               \
  movdqa 80(%rsp), %xmm1;               \
  movdqa 96(%rsp), %xmm2;               \
  movdqa 112(%rsp), %xmm3;              \
  movdqa 128(%rsp), %xmm4;              \
  movdqa 144(%rsp), %xmm5;              \
  movdqa 160(%rsp), %xmm6;              \
  movdqa 176(%rsp), %xmm7;              \
  movq %rbp, %rsp;                      \
  popq %rbp;                            \
  .cfi_def_cfa %rsp, 8

#define ENTRY(name)                     \
  .globl name;                          \
  .type name, @function;                \
  .p2align 4;                           \
name:                                   \
  .cfi_startproc

#define END(name)                       \
  .cfi_endproc;                         \
  .size name, .-name

  .text

// id objc_msgSend(id self, SEL op, ...): receiver in rdi, selector in rsi.
ENTRY(standin_darwin_msgSend)
  testq %rdi, %rdi
  jz 1f
  SAVE_ARGUMENTS
  call standin_darwin_lookup@PLT
  movq %rax, %r11
  RESTORE_ARGUMENTS
  jmpq *%r11
1:
  // A message to nil answers zero in every result register.
  xorl %eax, %eax
  xorl %edx, %edx
  xorps %xmm0, %xmm0
  xorps %xmm1, %xmm1
  ret
END(standin_darwin_msgSend)

// id objc_msgSendSuper(struct objc_super* super, SEL op, ...): the record
// holds the receiver and the class whose table the search starts at.
ENTRY(standin_darwin_msgSendSuper)
  SAVE_ARGUMENTS
  call standin_darwin_lookupSuper@PLT
  movq %rax, %r11
  RESTORE_ARGUMENTS
  movq (%rdi), %rdi
  jmpq *%r11
END(standin_darwin_msgSendSuper)

// void objc_msgSend_stret(void* result, id self, SEL op, ...): a record
// result too large for registers is written through the hidden pointer in
// rdi, so the receiver and selector come in rsi and rdx.
ENTRY(standin_darwin_msgSend_stret)
  testq %rsi, %rsi
  jz 1f
  SAVE_ARGUMENTS
  movq %rsi, %rdi
  movq %rdx, %rsi
  call standin_darwin_lookup@PLT
  movq %rax, %r11
  RESTORE_ARGUMENTS
  jmpq *%r11
1:
  // A message to nil leaves the result memory alone and returns its address.
  movq %rdi, %rax
  ret
END(standin_darwin_msgSend_stret)

ENTRY(standin_darwin_msgSendSuper_stret)
  SAVE_ARGUMENTS
  movq %rsi, %rdi
  movq %rdx, %rsi
  call standin_darwin_lookupSuper@PLT
  movq %rax, %r11
  RESTORE_ARGUMENTS
  movq (%rsi), %rsi
  jmpq *%r11
END(standin_darwin_msgSendSuper_stret)

  .section .note.GNU-stack,"",@progbits
