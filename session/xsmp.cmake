# XSMP, spoken through libSM and ICE.
