-- BIG: the native class of 384-bit integers, loaded as the globals BIG and INT.
return require('big')
