#!/usr/bin/perl
# Independent reader for the workbook writer tests: prints what Spreadsheet::ParseExcel sees
# in an .xls file as JSON, in the same shape as xls_xlrd.py.
# Usage: xls_parseexcel.pl FILE
use strict;
use warnings;
use Spreadsheet::ParseExcel;
use JSON::PP;

my %lines  = (0 => 'none', 1 => 'thin', 2 => 'medium');
my %halign = (0 => 'general', 1 => 'left', 2 => 'center', 3 => 'right');
my %valign = (0 => 'top', 1 => 'center', 2 => 'bottom');

sub name_of { my ($map, $v) = @_; return exists $map->{$v} ? $map->{$v} : "$v"; }

my $parser = Spreadsheet::ParseExcel->new;
my $book   = $parser->parse($ARGV[0]) or die 'ParseExcel: ' . $parser->error() . "\n";
my @sheets;
for my $ws ($book->worksheets()) {
    my @cells;
    my ($rmin, $rmax) = $ws->row_range();
    for my $r ($rmin .. $rmax) {
        my $row = $ws->{Cells}[$r] or next; # only the cells present, not the whole rectangle
        for my $c (0 .. $#$row) {
            my $cell = $row->[$c] or next;
            my $fmt  = $cell->get_format();
            my $font = $fmt->{Font};
            my ($kind, $value);
            if ($cell->{_Kind} eq 'BLANK') { ($kind, $value) = ('blank', ''); }
            elsif ($cell->type() eq 'Numeric') { ($kind, $value) = ('number', 0 + $cell->unformatted()); }
            else { ($kind, $value) = ('text', $cell->value()); }
            my @b = @{ $fmt->{BdrStyle} };
            push @cells, {
                r => $r, c => $c, type => $kind, value => $value,
                font => { name => $font->{Name}, size => 0 + $font->{Height},
                          bold => $font->{Bold} ? JSON::PP::true : JSON::PP::false },
                h => name_of(\%halign, $fmt->{AlignH}), v => name_of(\%valign, $fmt->{AlignV}),
                wrap => $fmt->{Wrap} ? JSON::PP::true : JSON::PP::false,
                borders => { left => name_of(\%lines, $b[0]), right => name_of(\%lines, $b[1]),
                             top => name_of(\%lines, $b[2]), bottom => name_of(\%lines, $b[3]) },
            };
        }
    }
    my %rows;
    my $heights = $ws->{RowHeight} || [];
    for my $r (0 .. $#$heights) {
        $rows{$r} = { points => 0 + $heights->[$r] } if defined $heights->[$r];
    }
    # ParseExcel gives widths in characters of an Arial 10 digit (7 pixels) plus 5 pixels padding.
    my %cols;
    my $widths = $ws->{ColWidth} || [];
    for my $c (0 .. $#$widths) {
        my $w = $widths->[$c];
        next unless defined $w;
        $cols{$c} = $w < 1 ? int($w * 12 + 0.5) : int($w * 7 + 5 + 0.5);
    }
    my @merges = map { [ $_->[0], $_->[1], $_->[2], $_->[3] ] } @{ $ws->get_merged_areas() || [] };
    push @sheets, { name => $ws->get_name(), cells => \@cells, rows => \%rows, cols => \%cols,
                    merges => \@merges };
}
print JSON::PP->new->ascii->canonical->encode({ sheets => \@sheets });
