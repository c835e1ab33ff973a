-- AES: AES-GCM and single-block AES-CTR, all native.
return require('aes')
