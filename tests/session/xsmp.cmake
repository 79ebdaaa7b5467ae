# XSMP against stand-in and real session managers.
