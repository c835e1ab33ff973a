-- ECDH: secp256k1 keys, session keys, signatures and AES-GCM, all native.
return require('ecdh')
