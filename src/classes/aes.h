// AES-GCM as script functions, shared by the AES and ECDH classes.
#pragma once

struct lua_State;

// (key, plaintext, iv, header) -> ciphertext, tag
int aes_gcm_encrypt(lua_State *L);
// (key, ciphertext, iv, header) -> plaintext, the tag computed over the ciphertext
int aes_gcm_decrypt(lua_State *L);
