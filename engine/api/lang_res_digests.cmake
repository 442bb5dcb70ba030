# Writes lang_res_digests.h from the delivered language resources as built: the trained
# letter-to-sound models (tools/ltstree) and the committed product dictionary. Run by the build
# (cmake -DUS=.. -DUK=.. -DDICT=.. -DIN=.. -DOUT=.. -P), so the digests follow the generated files;
# the header is rewritten only when a digest changed.
file(MD5 ${US} VEK_DIGEST_LTS_US)
file(MD5 ${UK} VEK_DIGEST_LTS_UK)
file(MD5 ${DICT} VEK_DIGEST_PRODUCT_DICT)
configure_file(${IN} ${OUT} @ONLY)
