#!/usr/bin/env bash
# The whole re-estimation of the CI model and its comparison with the conversion (CTest
# acmodel_reestimate_full, label slow):
#   reestimate_full.sh PYTHON SRC STAGE WORK CACHE ACBLOB ACFEAT LMSAMPLE REESTIMATE REFALIGN CLIPS TABLE
set -euo pipefail
py=$1 src=$2 stage=$3 work=$4 cache=$5 acblob=$6 acfeat=$7 lmsample=$8 reest=$9 refalign=${10} clips=${11} table=${12}
rm -rf "$work"
mkdir -p "$work/converted" "$work/reestimated"
common=(--model /usr/share/pocketsphinx/model/en-us/en-us --dict /usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict
        --acblob "$acblob" --gains "$src/gains.txt" --cache "$cache" --quiet)
"$py" "$src/acmodel.py" --ci --out "$work/converted" "${common[@]}" --float-out "$work/converted/am_en_us_ci.float"
"$py" "$src/retrain.py" --model "$work/converted/am_en_us_ci.hmm" --float "$work/converted/am_en_us_ci.float" \
  --out "$work/reestimated_ci.float" --report "$work/reestimated_ci.json" --cache "$cache" --acfeat "$acfeat" \
  --lmsample "$lmsample" --reestimate "$reest" --hours 4 --jobs 4
"$py" "$src/acmodel.py" --ci --out "$work/reestimated" "${common[@]}" --no-lists --from-float "$work/reestimated_ci.float"
cp "$work/converted/trellis_dict.txt" "$work/reestimated/"
cat "$work/reestimated_ci.json"
"$py" "$src/bench_align.py" --refalign "$refalign" --models "converted=$work/converted" \
  --models "reestimated=$work/reestimated" --cards --clips "$clips" --runs 1 --work "$work/bench" --out "$table"
