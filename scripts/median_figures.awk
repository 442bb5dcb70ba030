# "name ms" lines, sorted by name and then by value (sort -k1,1 -k2,2n), to one line a name:
# "name median min max". Used by scripts/journey_bench.sh and scripts/startup_bench.sh.
{ v[$1, ++n[$1]] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
END {
  for (i = 1; i <= k; i++) {
    f = order[i]; c = n[f]
    med = (c % 2) ? v[f, (c + 1) / 2] : (v[f, c / 2] + v[f, c / 2 + 1]) / 2
    printf "%s %d %d %d\n", f, med, v[f, 1], v[f, c]
  }
}
